// The tables of the sessions feature: the account's device sessions as the server lists them.
import type { ApiClient } from "../../api/client";
import type { AccountRepository } from "../../db/accountRepository";
import { table } from "../../state/tarnlet";
import { appSchemaOf } from "./appSchema";
import type { LoadRow } from "./projectsTables";

export type DeviceSessionStatus = "active" | "revoking" | "failed";

export interface DeviceSession {
  sessionId: string;
  /** Null when the device gave none or it cannot be opened here. */
  deviceName: string | null;
  createdAtMs: number;
  lastActiveMs: number;
  lastIp: string | null;
  clientVersion: string | null;
  /** This device's own session. */
  current: boolean;
  status: DeviceSessionStatus;
}

export interface RevokeOthersRow {
  id: "current";
  status: "pending" | "failed";
}

export interface SessionsClient {
  api: ApiClient;
  accountRepo: Pick<AccountRepository, "getDataKey">;
}

export interface SessionsClientRow extends SessionsClient {
  id: "current";
}

export const sessionsTable = table(appSchemaOf<DeviceSession>(), {
  key: "sessionId",
  indexes: { byStatus: ["status"] },
});
export const sessionsLoadTable = table(appSchemaOf<LoadRow>(), {
  key: "id",
  indexes: { byStatus: ["status"] },
});
export const revokeOthersTable = table(appSchemaOf<RevokeOthersRow>(), {
  key: "id",
  indexes: { byStatus: ["status"] },
});
export const sessionsClientTable = table(appSchemaOf<SessionsClientRow>(), { key: "id" });
