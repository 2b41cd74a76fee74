// The client's host-fetch wrapper and the fake server together, with node:http playing the host.
import { afterEach, vi } from "vitest";
import { nodeHttpInvoke } from "./node-http-invoke";
import { defineServerSuite } from "./server-suite";

afterEach(() => {
  vi.restoreAllMocks();
});

const host = nodeHttpInvoke();
defineServerSuite("node:http in place of the host", () => host.invoke);
