// The session lifecycle flows over one session controller, sharing its page-wide revocation flag.
import { accountChangeFlows } from "./accountChangeFlows";
import { createSerialRunner } from "./serialRunner";
import type { FlowContext, SessionControl } from "./sessionControl";
import { signInFlows } from "./signInFlows";
import { signOutFlows } from "./signOutFlows";

export function createSessionFlows(control: SessionControl) {
  const ctx: FlowContext = { control, revocationHandled: false, oneAtATime: createSerialRunner() };
  const signOut = signOutFlows(ctx);
  return {
    ...signInFlows(ctx),
    ...signOut,
    ...accountChangeFlows(ctx, signOut.logoutAccount),
    /** Whether revocations are being ignored at the moment. */
    isRevocationHandled: (): boolean => ctx.revocationHandled,
  };
}

export type SessionFlows = ReturnType<typeof createSessionFlows>;
