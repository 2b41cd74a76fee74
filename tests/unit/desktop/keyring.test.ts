// The credential-store commands against the real Secret Service (gnome-keyring, unlocked) through
// the real host.
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import { harnessForFile, startHarness } from "../../harness";
import { hasSecretService } from "./session-bus";

const service = "app.pemra.desktop";

// What `secret-tool search service app.pemra.desktop user <user>` lists (one label per entry).
// The user is part of the query because other test files store and delete entries under the same
// service meanwhile, and the tool fails when an item it listed is gone before it reads it.
function search(user: string): string {
  return execFileSync("secret-tool", ["search", "--all", "service", service, "user", user], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "pipe"],
  });
}

describe.skipIf(!hasSecretService())("keyring over the Secret Service", () => {
  const harness = harnessForFile();

  it("sets, gets every byte, deletes, then reads null; secret-tool sees the entry while it exists", async () => {
    const host = harness.current;
    const user = `data-key:${randomUUID()}`;
    const secret = Uint8Array.from({ length: 32 }, (_, i) => (i % 5 === 0 ? 0 : (i * 37) & 0xff));
    expect(await host.invoke("plugin:keyring|get_secret", { service, user })).toBeNull();
    await host.invoke("plugin:keyring|set_secret", { service, user, secret });
    expect(await host.invoke("plugin:keyring|get_secret", { service, user })).toEqual([...secret]);
    expect(search(user)).toContain(`label = ${service} ${user}\n`);
    // The secret value never reaches the host's log.
    expect(host.stderr()).not.toContain(secret.join(","));

    const replaced = Uint8Array.from([0, 0, 7]);
    await host.invoke("plugin:keyring|set_secret", { service, user, secret: replaced });
    expect(await host.invoke("plugin:keyring|get_secret", { service, user })).toEqual([0, 0, 7]);

    await host.invoke("plugin:keyring|delete_secret", { service, user });
    expect(await host.invoke("plugin:keyring|get_secret", { service, user })).toBeNull();
    expect(search(user)).not.toContain(user);
  });

  it("keeps passwords as text and refuses an empty secret", async () => {
    const host = harness.current;
    const user = `data-key:${randomUUID()}`;
    await host.invoke("plugin:keyring|set_password", { service, user, password: "pässwörd" });
    expect(await host.invoke("plugin:keyring|get_password", { service, user })).toBe("pässwörd");
    await host.invoke("plugin:keyring|delete_password", { service, user });
    await expect(
      host.invoke("plugin:keyring|set_secret", { service, user, secret: new Uint8Array(0) }),
    ).rejects.toThrow("must not be empty");
    expect(await host.invoke("plugin:keyring|get_secret", { service, user })).toBeNull();
  });

  it("answers get_password of a secret that is not UTF-8 with a clear error, and keeps answering", async () => {
    const host = harness.current;
    const user = `data-key:${randomUUID()}`;
    await host.invoke("plugin:keyring|set_secret", {
      service,
      user,
      secret: Uint8Array.from([0x63, 0xe9, 0xff]),
    });
    await expect(host.invoke("plugin:keyring|get_password", { service, user })).rejects.toThrow(
      `the secret stored for ${service} / ${user} is not text (not valid UTF-8): read it with get_secret`,
    );
    expect(await host.invoke("plugin:app|version")).toMatch(/^\d+\.\d+\.\d+/);
    expect(await host.invoke("plugin:keyring|get_secret", { service, user })).toEqual([0x63, 0xe9, 0xff]);
    await host.invoke("plugin:keyring|delete_secret", { service, user });
  });
});

describe("keyring without a Secret Service", () => {
  it("fails at once with a clear error when no provider is on the bus", async () => {
    const host = await startHarness({ env: { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus" } });
    try {
      const err = (await host
        .invoke("plugin:keyring|get_secret", { service, user: "data-key" })
        .catch((e: unknown) => e)) as Error;
      expect(err).toBeInstanceOf(Error);
      expect(err.message).toMatch(/^credential store: reading the secret failed: /);
    } finally {
      await host.close();
    }
  });
});
