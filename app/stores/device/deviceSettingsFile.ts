// The device-wide preferences in "device-settings.json": one flat object of text values, read once
// per page and then changed only through `set`. Keys this page does not know are kept as they are.
import { SerialQueue } from "../../db/queue";
import { readAppDataJson, writeAppDataJson } from "./appDataFile";

export const deviceSettingsFileName = "device-settings.json";

/** The settings object as the file holds it (values are texts when this page wrote them). */
export type DeviceSettings = Record<string, unknown>;

function isPlainObject(value: unknown): value is DeviceSettings {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export class DeviceSettingsFile {
  private loading: Promise<DeviceSettings> | undefined;
  // Writes run one after another in the order of the `set` calls; a failed write does not stop
  // the next one.
  private readonly writes = new SerialQueue();

  /** The settings object: read on the first call (empty when missing or damaged), then cached. */
  load(): Promise<DeviceSettings> {
    if (!this.loading) {
      this.loading = readAppDataJson(deviceSettingsFileName).then((parsed) =>
        isPlainObject(parsed) ? parsed : {},
      );
      // A read that failed is tried again on the next call.
      this.loading.catch(() => {
        this.loading = undefined;
      });
    }
    return this.loading;
  }

  /** The text under `key`, or undefined when there is none. */
  async get(key: string): Promise<string | undefined> {
    const value = (await this.load())[key];
    return typeof value === "string" ? value : undefined;
  }

  /** Sets `key` and rewrites the whole file; resolves once this write is on disk. */
  async set(key: string, value: string): Promise<void> {
    const settings = await this.load();
    settings[key] = value;
    const snapshot = { ...settings };
    return this.writes.run(() => writeAppDataJson(deviceSettingsFileName, snapshot));
  }

  /** True while the file holds no key at all (a fresh device). */
  async isEmpty(): Promise<boolean> {
    return Object.keys(await this.load()).length === 0;
  }
}
