// Where the notes screen's pieces get the window's UI store: the open account's, unless a host
// above hands in another (tests, the fixture page).
import { createContext } from "react";
import { getUiStore } from "../../stores/sessionState";
import type { UiStore } from "../../stores/uiStore";

export const UiStoreContext = createContext<() => UiStore>(getUiStore);
