// The frame of every settings panel: a bordered card with its parts at gap 2.
import type { ComponentProps } from "react";

export function SettingsCard({ className, ...rest }: ComponentProps<"section">) {
  return <section className={className ? `settings-card ${className}` : "settings-card"} {...rest} />;
}
