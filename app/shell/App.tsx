// The root component: the router over the address's fragment, the logout redirect, and the
// session check on return to the front and the routes once the stores are ready. The page is served from exact asset paths, so the route
// lives after "#": a reload finds the same page, and the start address matches no route.
import { HashRouter } from "react-router";
import { AppRoutes } from "./AppRoutes";
import { LoggedOutRedirect } from "./LoggedOutRedirect";
import { SessionConfirmer } from "./SessionConfirmer";
import { StoreReadyGate } from "./StoreReadyGate";

export function App() {
  return (
    <HashRouter>
      <LoggedOutRedirect />
      <StoreReadyGate>
        <SessionConfirmer />
        <AppRoutes />
      </StoreReadyGate>
    </HashRouter>
  );
}
