// For tests that talk to the run's fake server: fails them with the global set-up's reason when
// that set-up could not start the server, instead of letting them reach whatever holds the port.
import { inject } from "vitest";

export function ownFakeServer(): void {
  const problem = inject("fakeServerProblem");
  if (problem) throw new Error(problem);
}
