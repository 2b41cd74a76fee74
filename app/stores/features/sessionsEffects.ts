// The effects of the sessions feature: the server calls, one task per pending row, while a client is bound.
import { guardedTask } from "./guardedTask";
import { effect, type Watch } from "../../state/tarnlet";
import { decodeSession } from "../session/decodeSession";
import {
  otherSessionsRevoked,
  otherSessionsRevokeFailed,
  sessionRevoked,
  sessionRevokeFailed,
  sessionsLoaded,
  sessionsLoadFailed,
} from "./sessionsOps";
import { CURRENT } from "./projectsTables";
import {
  revokeOthersTable,
  sessionsClientTable,
  sessionsLoadTable,
  sessionsTable,
  type SessionsClient,
} from "./sessionsTables";

const inputs = [sessionsTable, sessionsLoadTable, revokeOthersTable, sessionsClientTable];

function withClient(q: Watch, watchRows: (client: SessionsClient) => void): void {
  q.with(sessionsClientTable.get(CURRENT), (row) => {
    if (row !== undefined) watchRows(row);
  });
}

export const readSessions = effect({
  inputs,
  watch: (q, task) =>
    withClient(q, (client) =>
      q.each(sessionsLoadTable.byStatus.statusEq("pending"), () =>
        guardedTask(
          task,
          "load sessions",
          async (ctx) => {
            const { sessions } = await client.api.listSessions();
            const dataKey = client.accountRepo.getDataKey();
            const list = await Promise.all(sessions.map((s) => decodeSession(s, dataKey)));
            ctx.run(sessionsLoaded, list);
          },
          (ctx) => ctx.run(sessionsLoadFailed),
        ),
      ),
    ),
});

export const saveSessionRevoke = effect({
  inputs,
  watch: (q, task) =>
    withClient(q, (client) =>
      q.each(sessionsTable.byStatus.statusEq("revoking"), (row) =>
        guardedTask(
          task,
          "revoke session",
          async (ctx) => {
            await client.api.revokeSession(row.sessionId);
            ctx.run(sessionRevoked, row.sessionId);
          },
          (ctx) => ctx.run(sessionRevokeFailed, row.sessionId),
        ),
      ),
    ),
});

export const saveRevokeOthers = effect({
  inputs,
  watch: (q, task) =>
    withClient(q, (client) =>
      q.each(revokeOthersTable.byStatus.statusEq("pending"), () =>
        guardedTask(
          task,
          "revoke other sessions",
          async (ctx) => {
            await client.api.revokeOtherSessions();
            ctx.run(otherSessionsRevoked);
          },
          (ctx) => ctx.run(otherSessionsRevokeFailed),
        ),
      ),
    ),
});
