// Re-checks the session whenever the window comes back to the front: on focus and when the page
// turns visible, while it is visible. Restoring a minimised window raises both events; they are
// one return, so they make one check, and the next check waits until the page has been in the
// background again (blurred or hidden).
import { useEffect } from "react";
import { useShellStores } from "./shellStores";

export function SessionConfirmer() {
  const { notes } = useShellStores();
  useEffect(() => {
    let checkedSinceBackground = false;
    const confirm = () => {
      if (document.visibilityState !== "visible" || checkedSinceBackground) return;
      checkedSinceBackground = true;
      // What an invalid session leads to is the session flows' business; a failed check, or no
      // notes store at this moment, is nothing to show here.
      try {
        notes()
          .operations.confirmSession()
          .promise.catch(() => undefined);
      } catch {
        /* no notes store */
      }
    };
    const toBackground = () => {
      checkedSinceBackground = false;
    };
    const onVisibility = () => (document.visibilityState === "visible" ? confirm() : toBackground());
    window.addEventListener("focus", confirm);
    window.addEventListener("blur", toBackground);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("focus", confirm);
      window.removeEventListener("blur", toBackground);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [notes]);
  return null;
}
