// The server API client's public surface.
import { ApiClient } from "./client";
import { createHostFetch, type InvokeFn } from "./host-fetch";

export { ApiClient } from "./client";
export type * from "./api-types";
export { HttpError, RpcError, errorCodeStatus, statusForErrorCode } from "./errors";
export { createHostFetch, HostResponse, noBodyStatuses, type HostFetch, type InvokeFn } from "./host-fetch";
export type { ApiFetch, ApiFetchInit, ApiFetchResponse } from "./http-types";
export { checkedIdForPath, isUuid, pathSegment } from "./ids";
export { createWsRpc, rpcTimeoutMs, type WsRpc } from "./rpc";
export { sessionCheckTimeoutMs, type ApiClientOptions, type SessionState } from "./transport";
export {
  cborEncode,
  decodeWire,
  encodeWire,
  fromWire,
  toWire,
  uuidArrayKeys,
  uuidKeys,
  uuidPattern,
  uuidToBytes,
  uuidToString,
  WireDecodeError,
  type WireRecord,
  type WireValue,
} from "./wire";
export { devBodyMaxChars, devStringMaxChars, renderDevBody } from "./dev-body";
export {
  isDevToolsEnabled,
  recordRequest,
  setRequestRecorder,
  type RequestLogEntry,
  type RequestRecorder,
} from "./dev-request-log";

/** The application's version and platform as the server sees them in "X-Client-Version". */
export const clientAppVersion = "1.0.5";
export const clientPlatform = "desktop";

/** The page's one client: every exchange through the host's HTTP commands. */
export function createAppApiClient(baseUrl: string, invoke?: InvokeFn): ApiClient {
  return new ApiClient(baseUrl, {
    fetch: createHostFetch(invoke),
    appVersion: clientAppVersion,
    platform: clientPlatform,
  });
}
