// The name this device gives its server sessions, shown in the user's list of sessions.
import { invoke } from "../../host/invoke";
import { osInfo } from "../../host/os-info";

const productName = "Pemra Desktop";

/** The host name; else the product name with the platform; else the product name alone. */
export async function getDeviceName(): Promise<string> {
  let hostname: unknown = null;
  try {
    hostname = await invoke<unknown>("plugin:os|hostname");
  } catch {
    // A failing call counts as no host name.
  }
  if (typeof hostname === "string" && hostname !== "") return hostname;
  const platform = osInfo()?.platform;
  return platform ? `${productName} (${platform})` : productName;
}
