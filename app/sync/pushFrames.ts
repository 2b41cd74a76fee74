// The server's pushes on the socket: the frames the RPC correlator does not claim as replies.
import { isRecord } from "../api/rpc";

export type ServerPushFrame =
  | { type: "revoked" }
  | { type: "sync"; server_clock?: number }
  | { type: "verification_requested"; requester_email: string };

/** The push a decoded frame carries; undefined for any other type or a malformed one. */
export function readPushFrame(frame: unknown): ServerPushFrame | undefined {
  if (!isRecord(frame)) return undefined;
  switch (frame.type) {
    case "revoked":
      return { type: "revoked" };
    case "sync": {
      const clock = frame.server_clock;
      // A clock may arrive as a 64-bit integer.
      const value = typeof clock === "bigint" ? Number(clock) : clock;
      return typeof value === "number" && Number.isFinite(value)
        ? { type: "sync", server_clock: value }
        : { type: "sync" };
    }
    case "verification_requested":
      return typeof frame.requester_email === "string"
        ? { type: "verification_requested", requester_email: frame.requester_email }
        : undefined;
    default:
      return undefined;
  }
}
