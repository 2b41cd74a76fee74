// This folder is the developer statistics: the panel, its store, the switch and SQL timings, and
// the request log with its list.
//
// The developer statistics' switch, the SQL timings with query plans, and the recent server calls.
// Its texts are English on purpose: it is a tool for the people who build the application.
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import { Button } from "../../ui/Button";
import { Switch } from "../../ui/Switch";
import { Text } from "../../ui/Text";
import { devToolsStore, requestLogStore } from "./devTools";
import { createDevToolsPanelStore } from "./devToolsPanelStore";
import { QueryStatsList } from "./QueryStatsList";
import { RequestLogList } from "./RequestLogList";
import { SettingsCard } from "../screen/SettingsCard";
import "../screen/settings.css";

function SectionHeader({ title, onReset }: { title: string; onReset: () => void }) {
  return (
    <div className="settings-card-header settings-devtools-section">
      <Text size={3} weight={600}>
        {title}
      </Text>
      <Button size={2} onClick={onReset}>
        Reset
      </Button>
    </div>
  );
}

export function DevToolsPanel() {
  const enabled = useStoreValue(devToolsStore, "devToolsEnabled");
  const stats = useStoreValue(devToolsStore, "stats");
  const requests = useStoreValue(requestLogStore, "requests");
  const panel = useScopedStore(createDevToolsPanelStore, []);
  return (
    <SettingsCard>
      <div className="settings-card-header">
        <Text size={4} weight={600}>
          Developer Tools
        </Text>
        <Switch
          aria-label="Developer Tools"
          checked={enabled}
          onCheckedChange={(checked) => devToolsStore.operations.setDevToolsEnabled({ enabled: checked })}
        />
      </div>
      {enabled && (
        <>
          <Text size={2} color="color10">
            Heads up: leaving developer tools enabled slows the app down even when this panel isn&apos;t open.
          </Text>
          <SectionHeader title="SQLite Query Stats" onReset={() => devToolsStore.operations.resetStats()} />
          <QueryStatsList stats={stats} panel={panel} />
          <SectionHeader title="Network Requests" onReset={() => requestLogStore.operations.clear()} />
          <RequestLogList requests={requests} panel={panel} />
        </>
      )}
    </SettingsCard>
  );
}
