import type { Db, DbOptions, Feature, FeatureParts } from "./db-types";
import type { EffectDef } from "./effect";
import { Engine } from "./engine";
import type { FeatureDef } from "./feature";
import { fetchDefinition } from "./handles";
import { defaultTaskHistory, Introspection } from "./introspection";
import type { OpDef } from "./op";
import { sys } from "./system-tables";
import { tableDefOf } from "./table";
import type { TableDef } from "./table-def";
import { TableState } from "./table-state";
import { EffectRunner } from "./watch-runner";

function historyOf(introspect: DbOptions<never>["introspect"]): number | undefined {
  if (introspect === undefined || introspect === false) return undefined;
  if (typeof introspect === "object" && introspect !== null) return introspect.history ?? defaultTaskHistory;
  return introspect ? defaultTaskHistory : undefined;
}

/** Builds one reactive in-memory database from the given features. */
export function createDb<const F extends Record<string, Feature<FeatureParts>> = Record<never, never>>(
  options: DbOptions<F> = {},
): Db<F> {
  const engine = new Engine(options.validate ?? true, options.freeze ?? true, options.onError);
  const history = historyOf(options.introspect);
  const registered = new Set<object>();
  const systemDefs = [sys.tasks, sys.effects, sys.tables].map((t) => tableDefOf(t));
  const systemStates = new Map<TableDef, TableState>();
  if (history !== undefined) {
    for (const def of systemDefs) {
      const ts = new TableState(def, def.systemName!);
      engine.tables.set(def, ts);
      systemStates.set(def, ts);
    }
  }

  const claim = (thing: object, place: string): void => {
    if (registered.has(thing)) throw new Error(`tarnlet: ${place} is already registered under another name.`);
    registered.add(thing);
  };

  const effectDefs: { name: string; def: EffectDef }[] = [];
  const opNames: [string, [string, object][]][] = [];
  for (const [featureName, handle] of Object.entries(options.features ?? {})) {
    const fdef = fetchDefinition<FeatureDef>(handle, "feature");
    for (const [tableName, tableHandle] of fdef.tables) {
      const def = tableDefOf(tableHandle);
      if (def.systemName !== undefined) {
        throw new Error(
          `tarnlet: ${def.systemName} is a system table and cannot be registered as ${featureName}.${tableName}.`,
        );
      }
      claim(def, `${featureName}.${tableName}`);
      engine.tables.set(def, new TableState(def, `${featureName}.${tableName}`));
    }
    const featureOps: [string, object][] = [];
    for (const [opName, opHandle] of fdef.ops) {
      claim(opHandle as object, `${featureName}.${opName}`);
      const def = fetchDefinition<OpDef>(opHandle, "op");
      engine.ops.set(opHandle as object, { def, name: `${featureName}.${opName}` });
      featureOps.push([opName, opHandle as object]);
    }
    opNames.push([featureName, featureOps]);
    for (const [effectName, effectHandle] of fdef.effects) {
      claim(effectHandle as object, `${featureName}.${effectName}`);
      effectDefs.push({
        name: `${featureName}.${effectName}`,
        def: fetchDefinition<EffectDef>(effectHandle, "effect"),
      });
    }
  }

  for (const { name, def } of effectDefs) {
    for (const input of def.inputs) {
      if (engine.tables.has(input)) continue;
      if (input.systemName !== undefined) {
        throw new Error(
          `tarnlet: ${name} reads ${input.systemName}, which requires createDb({ introspect: true }).`,
        );
      }
      throw new Error(`tarnlet: ${name} has an input that is not registered with the db.`);
    }
    const system = def.inputs.find((i) => i.systemName !== undefined);
    if (system) throw new Error(`tarnlet: ${name} cannot watch the system table ${system.systemName}.`);
  }

  if (history !== undefined) {
    const intro = new Introspection(
      engine,
      history,
      systemStates.get(systemDefs[0]!)!,
      systemStates.get(systemDefs[1]!)!,
      systemStates.get(systemDefs[2]!)!,
    );
    engine.introspection = intro;
    for (const ts of engine.tables.values()) if (ts.def.systemName === undefined) intro.registerTable(ts);
    for (const { name, def } of effectDefs) {
      intro.registerEffect(
        name,
        def.inputs.map((i) => engine.tables.get(i)!.name),
      );
    }
  }

  for (const { name, def } of effectDefs) {
    const runner = new EffectRunner(engine, name, new Set(def.inputs), def);
    engine.effects.push(runner);
    for (const input of new Set(def.inputs)) {
      let list = engine.dependents.get(input);
      if (!list) engine.dependents.set(input, (list = []));
      list.push(runner);
    }
  }

  const ops: Record<string, Record<string, (arg?: unknown) => unknown>> = {};
  for (const [featureName, list] of opNames) {
    const fns: Record<string, (arg?: unknown) => unknown> = {};
    for (const [opName, handle] of list) fns[opName] = (arg?: unknown) => engine.run(handle, arg);
    ops[featureName] = Object.freeze(fns);
  }

  const db = {
    ops: Object.freeze(ops),
    read: (query: unknown) => engine.read(query),
    subscribe: (query: unknown, callback: (result: unknown) => void) => engine.subscribe(query, callback),
    run: (op: unknown, arg?: unknown) => engine.run(op, arg),
    dispose: () => engine.dispose(),
    settled: async () => {
      while (engine.runningTasks.size > 0) await Promise.allSettled([...engine.runningTasks]);
    },
  } as unknown as Db<F>;
  engine.db = db as unknown as Db;
  engine.readView = Object.freeze({ read: db.read });
  return Object.freeze(db);
}
