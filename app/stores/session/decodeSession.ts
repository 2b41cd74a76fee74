// A server's session record as the sessions panel shows it.
import type { SessionInfo } from "../../api/api-types";
import { unwrapUnderDataKey } from "../../crypto/dataKey";
import { DEVICE_NAME_LABEL } from "../../crypto/labels";
import type { DeviceSession } from "../features/sessionsTables";

/** The device name opens under the data-key set; any failure to open it reads as unknown (null). */
export async function decodeSession(
  record: SessionInfo,
  dataKey: Uint8Array | null | undefined,
): Promise<DeviceSession> {
  let deviceName: string | null = null;
  if (dataKey && record.device_name_encrypted) {
    try {
      const bytes = await unwrapUnderDataKey(dataKey, record.device_name_encrypted, DEVICE_NAME_LABEL);
      deviceName = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch {
      deviceName = null;
    }
  }
  return {
    sessionId: record.session_id,
    deviceName,
    createdAtMs: record.created_at_ms,
    lastActiveMs: record.last_active_ms,
    lastIp: record.last_ip ?? null,
    clientVersion: record.client_version ?? null,
    current: record.current,
    status: "active",
  };
}
