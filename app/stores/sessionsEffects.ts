// The effects of the sessions feature: the server calls, one task per pending row, while a client is bound.
import { guarded } from "./guardedTask";
import { effect, type Watch } from "../state/tarnlet";
import { decodeSession } from "./decodeSession";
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
        task(
          (ctx) =>
            guarded(
              ctx,
              async () => {
                const { sessions } = await client.api.listSessions();
                const dataKey = client.accountRepo.getDataKey();
                const list = await Promise.all(sessions.map((s) => decodeSession(s, dataKey)));
                ctx.run(sessionsLoaded, list);
              },
              () => ctx.run(sessionsLoadFailed),
            ),
          { label: "load sessions" },
        ),
      ),
    ),
});

export const saveSessionRevoke = effect({
  inputs,
  watch: (q, task) =>
    withClient(q, (client) =>
      q.each(sessionsTable.byStatus.statusEq("revoking"), (row) =>
        task(
          (ctx) =>
            guarded(
              ctx,
              async () => {
                await client.api.revokeSession(row.sessionId);
                ctx.run(sessionRevoked, row.sessionId);
              },
              () => ctx.run(sessionRevokeFailed, row.sessionId),
            ),
          { label: "revoke session" },
        ),
      ),
    ),
});

export const saveRevokeOthers = effect({
  inputs,
  watch: (q, task) =>
    withClient(q, (client) =>
      q.each(revokeOthersTable.byStatus.statusEq("pending"), () =>
        task(
          (ctx) =>
            guarded(
              ctx,
              async () => {
                await client.api.revokeOtherSessions();
                ctx.run(otherSessionsRevoked);
              },
              () => ctx.run(otherSessionsRevokeFailed),
            ),
          { label: "revoke other sessions" },
        ),
      ),
    ),
});
