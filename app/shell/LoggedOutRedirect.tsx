// Takes the window to the sign-in screen on every logout, in place of the screen that was open,
// so going back does not return to it.
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useShellStores } from "./shellStores";

export function LoggedOutRedirect() {
  const { appEvents } = useShellStores();
  const navigate = useNavigate();
  useEffect(
    () => appEvents.onExecution("loggedOut", () => void navigate("/login", { replace: true })),
    [appEvents, navigate],
  );
  return null;
}
