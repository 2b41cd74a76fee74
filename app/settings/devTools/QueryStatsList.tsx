// The SQL timings, largest total first: each statement (two lines until clicked), its figures and
// its query plan on demand.
import { useStoreValue } from "../../state/corvel-react";
import { Button } from "../../ui/Button";
import { Spinner } from "../../ui/Spinner";
import { Text } from "../../ui/Text";
import type { DevToolsPanelStore, PlanBox } from "./devToolsPanelStore";
import type { QueryStat } from "./devToolsStore";

/** "12× · total 30.5ms · avg 2.5ms · max 9.1ms" */
export function statLine(stat: QueryStat): string {
  const ms = (n: number) => `${n.toFixed(1)}ms`;
  return [
    `${stat.count}\u00d7`,
    `total ${ms(stat.totalMs)}`,
    `avg ${ms(stat.totalMs / stat.count)}`,
    `max ${ms(stat.maxMs)}`,
  ].join(" \u00b7 ");
}

function PlanLines({ box }: { box: PlanBox }) {
  if ("loading" in box) return <Spinner size={14} label="Loading plan" />;
  if ("error" in box)
    return (
      <Text as="div" size={2} color="red10">
        {box.error}
      </Text>
    );
  return (
    <>
      {box.plan.map((line, i) => (
        <div key={i} className="ui-mono-2">
          {line}
        </div>
      ))}
    </>
  );
}

function StatRow({ stat, panel }: { stat: QueryStat; panel: DevToolsPanelStore }) {
  const expanded = useStoreValue(panel, "expandedSql", (s) => s.has(stat.sql));
  const box = useStoreValue(panel, "plans", (plans) => plans.get(stat.sql));
  return (
    <div className="settings-devtools-stat" data-sql={stat.sql}>
      <button
        type="button"
        className="settings-text-button settings-devtools-sql ui-mono-2"
        data-clamped={expanded ? undefined : ""}
        onClick={() => panel.operations.toggleSql(stat.sql)}
      >
        {stat.sql}
      </button>
      <div className="settings-devtools-figures">
        <Text size={2} color="color10">
          {statLine(stat)}
        </Text>
        <Button size={1.5} onClick={() => panel.operations.togglePlan(stat.sql)}>
          {box ? "Hide" : "Plan"}
        </Button>
      </div>
      {box && (
        <div className="settings-devtools-body" data-plan-box="">
          <PlanLines box={box} />
        </div>
      )}
    </div>
  );
}

export function QueryStatsList({
  stats,
  panel,
}: {
  stats: ReadonlyMap<string, QueryStat>;
  panel: DevToolsPanelStore;
}) {
  if (stats.size === 0)
    return (
      <Text size={2} color="color10">
        No queries yet.
      </Text>
    );
  const sorted = [...stats.values()].sort((a, b) => b.totalMs - a.totalMs);
  return (
    <div className="settings-devtools-list">
      {sorted.map((stat) => (
        <StatRow key={stat.sql} stat={stat} panel={panel} />
      ))}
    </div>
  );
}
