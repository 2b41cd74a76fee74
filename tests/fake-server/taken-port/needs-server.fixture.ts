import { beforeAll, expect, it } from "vitest";
import { ownFakeServer } from "../own";

beforeAll(ownFakeServer);

it("reaches the run's fake server", async () => {
  const res = await fetch("http://127.0.0.1:3000/__test/ping");
  expect(res.status).toBe(200);
});
