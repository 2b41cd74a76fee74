// The processes of the application started with a profile of its own (the host and its web
// processes), found by the profile's folder in their environment.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";

export function processesOf(profileRoot: string): { host: number; web: number[] } {
  const all: { pid: number; ppid: number; exe: string; env: string }[] = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      all.push({
        pid: Number(name),
        ppid,
        exe: readlinkSync(`/proc/${name}/exe`),
        env: readFileSync(`/proc/${name}/environ`, "latin1"),
      });
    } catch {
      // gone, or not ours
    }
  }
  const host = all.find((p) => p.exe.endsWith("/pemra") && p.env.includes(profileRoot));
  if (!host) throw new Error("no host process for the profile");
  const web = all.filter((p) => p.exe.includes("WebKitWebProcess") && p.env.includes(profileRoot));
  return { host: host.pid, web: web.map((p) => p.pid) };
}
