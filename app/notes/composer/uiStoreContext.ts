// Where the notes screen's pieces get the window's UI store: the open account's, unless a host
// above hands in another (tests, the fixture page).
import { createContext } from "react";
import { getUiStore } from "../../stores/session/sessionState";
import type { UiStore } from "../../stores/page/uiStore";

export const UiStoreContext = createContext<() => UiStore>(getUiStore);
