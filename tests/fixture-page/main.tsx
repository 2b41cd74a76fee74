// Mounts the fixture named by `?fixture=` in the scheme of `?scheme=` ("light" or "dark") and the
// language of `?lang=`; sets `data-ready` on the root element once drawn (after the fixture's own
// `prepare`, when it has one).
import { createRoot } from "react-dom/client";
import "../../app/ui/uiStyles";
import "./fixture.css";
import { setUpI18n } from "../../app/ui/i18n";
import { schemeAttribute } from "../../app/ui/themeConfig";
import { fixtures } from "./fixtures";

async function mount(): Promise<void> {
  const params = new URLSearchParams(location.search);
  const scheme = params.get("scheme") === "dark" ? "dark" : "light";
  document.documentElement.setAttribute(schemeAttribute, scheme);
  await setUpI18n(params.get("lang") === "fi" ? "fi" : "en");
  const name = params.get("fixture") ?? "shared-pieces";
  const Fixture = fixtures[name];
  const root = document.getElementById("root")!;
  if (!Fixture) {
    root.textContent = `No fixture named ${name}`;
    return;
  }
  // A fixture may need work done before it is drawn (images made and shrunk in the engine).
  await (Fixture as { prepare?: () => Promise<void> }).prepare?.();
  createRoot(root).render(<Fixture />);
  requestAnimationFrame(() => document.documentElement.setAttribute("data-ready", ""));
}

void mount();
