// The display's clipboard held by a program the test ends, and Ctrl+V as a user presses it.
// One form is offered by xclip, which answers a request for any type with its own bytes (as
// simple owners do); several at once by build/pemra-clipboard-owner, which answers each type
// only with its own form (as desktop programs do).
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { repoRoot, waitFor, x } from "./app";
import type { Instance } from "./instance";

export interface ClipboardForm {
  type: string;
  bytes: Uint8Array | string;
}

export interface ClipboardOwner {
  /** Ends the owner: the clipboard then has none. */
  end(): Promise<void>;
}

const targets = (): Promise<string[]> =>
  x("xclip", "-selection", "clipboard", "-t", "TARGETS", "-o").then(
    (out) => out.split("\n"),
    () => [], // no owner
  );

/** Resolves once the clipboard offers every form. */
export async function ownClipboard(forms: readonly ClipboardForm[]): Promise<ClipboardOwner> {
  const dir = mkdtempSync(path.join(tmpdir(), "pemra-clipboard-"));
  const files = forms.map((form, i) => {
    const file = path.join(dir, `form-${i}`);
    writeFileSync(file, form.bytes);
    return file;
  });
  const [command, args]: [string, string[]] =
    forms.length === 1
      ? ["xclip", ["-selection", "clipboard", "-t", forms[0]!.type, "-i", "-quiet", files[0]!]]
      : [
          path.join(repoRoot, "build", "pemra-clipboard-owner"),
          forms.map((form, i) => `${form.type}=${files[i]}`),
        ];
  const child = spawn(command, args, { stdio: "ignore" });
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  const end = async () => {
    child.kill();
    await exited;
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    await waitFor("the clipboard's new owner", async () => {
      const offered = await targets();
      return forms.every((form) => offered.includes(form.type)) ? true : undefined;
    });
  } catch (error) {
    await end();
    throw error;
  }
  return { end };
}

/**
 * Ctrl+V as the keyboard sends it to the window that has the focus: the device's window is raised
 * first (a key sent to a window with xdotool's --window does not reach WebKitGTK).
 */
export async function pressPaste(device: Instance): Promise<void> {
  const [id] = (await x("xdotool", "search", "--onlyvisible", "--pid", String(device.hostPid()))).split("\n");
  await x("xdotool", "windowactivate", "--sync", id!);
  await x("xdotool", "key", "--clearmodifiers", "ctrl+v");
}
