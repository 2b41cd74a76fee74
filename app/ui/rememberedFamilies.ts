// The text styles' family list from its first family this machine has, as the last start measured
// it. Measuring holds the start for 40-50 ms of canvas text before the account's first command can
// leave (every family before the present one is a full fontconfig match of its own), and what it
// finds changes only when the machine's fonts do. So a start takes the list the last one measured
// for the same families and measures again once its first screen is up, for the next start. A
// family removed since is skipped by the engine, to the next one of the list as the measuring
// would; one installed since is drawn from the next start on.
import { fontFamiliesStorageKey, readViewValue, writeViewValue } from "../stores/device/viewStorage";
import { familyList } from "./fonts";
import { presentFamilyList } from "./presentFamilies";

/** What is kept: the whole list as written, and the part of it from its first present family. */
interface Measured {
  families: string;
  present: string;
}

/** The list the last start measured for `families`, if it measured these. */
export function rememberedFamilyList(families: readonly string[]): string | undefined {
  const raw = readViewValue(fontFamiliesStorageKey);
  if (raw === null) return undefined;
  try {
    const { families: measured, present } = JSON.parse(raw) as Partial<Measured>;
    const whole = familyList(families);
    return measured === whole && typeof present === "string" && present !== "" && whole.endsWith(present)
      ? present
      : undefined;
  } catch {
    return undefined;
  }
}

/** Measures the list now (`presentFamilyList`) and keeps it for the next start. */
export function measureFamilyList(families: readonly string[]): string {
  const present = presentFamilyList(families);
  const measured: Measured = { families: familyList(families), present };
  writeViewValue(fontFamiliesStorageKey, JSON.stringify(measured));
  return present;
}
