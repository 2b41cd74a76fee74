import type { ApiClient } from "../api/client";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { wrapUnderDataKey } from "./dataKey";
import { DEVICE_NAME_LABEL } from "./labels";

/**
 * Stores the device name, sealed under the data-key set, on the session of `sessionToken`.
 * Never fails: the name is a convenience for the sessions list, and a sign-in must not fail on it.
 */
export async function applySessionDeviceName(
  api: ApiClient,
  sessionToken: string,
  dataKey: Uint8Array,
  deviceName: string | null | undefined,
): Promise<void> {
  if (!deviceName) return;
  try {
    api.setSessionToken(sessionToken);
    const sealed = await wrapUnderDataKey(dataKey, new TextEncoder().encode(deviceName), DEVICE_NAME_LABEL);
    await api.setSessionDeviceName(sealed);
  } catch (err) {
    logger.error(`account.applySessionDeviceName: Failed to set session device name: ${errorMessage(err)}`);
  }
}
