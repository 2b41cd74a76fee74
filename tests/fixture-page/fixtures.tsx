// The fixtures of the fixture page, by name.
import { Bell, Check, Plus, Trash2 } from "lucide-react";
import { type ComponentType, type ReactNode, useState } from "react";
import { Button } from "../../app/ui/Button";
import { ConfirmDialog } from "../../app/ui/ConfirmDialog";
import { DisplayNameDialog } from "../../app/ui/DisplayNameDialog";
import { Divider } from "../../app/ui/Divider";
import { DropdownPanel } from "../../app/ui/DropdownPanel";
import { ErrorBoundary } from "../../app/ui/ErrorBoundary";
import { ColorDot, ColorSwatch } from "../../app/ui/markers";
import { MarkupText } from "../../app/ui/MarkupText";
import { Overlay } from "../../app/ui/Overlay";
import { ProfileStoreContext } from "../../app/ui/profileStoreContext";
import { ProgressBar } from "../../app/ui/ProgressBar";
import { SegmentOption, SegmentRow } from "../../app/ui/Segmented";
import { Spinner } from "../../app/ui/Spinner";
import { Switch } from "../../app/ui/Switch";
import { Heading, Text } from "../../app/ui/Text";
import { TextField } from "../../app/ui/TextField";
import type { ProfileStore } from "../../app/stores/session/profileStore";
import { EditorLinkFixture, FadeScrollFixture, NoteEditorFixture, NoteFormatsFixture } from "./noteFixtures";
import { Backdrop } from "./Backdrop";
import { keyVerificationFixtures } from "./keyVerificationFixtures";
import { InvitationsFixture, InvitationsUnknownFirstFixture } from "./invitationsFixture";
import { bugReportFixtures } from "./bugReportFixtures";
import { shellFixtures } from "./shellFixtures";
import { settingsFixtures } from "./settingsFixtures";
import { frameFixtures } from "./frameFixtures";
import { tagFixtures } from "./tagFixtures";
import { sidebarFixtures } from "./sidebarFixtures";
import { feedFixtures } from "./feedFixtures";
import { accountDialogFixtures } from "./accountDialogFixtures";
import { composerFixtures } from "./composerFixtures";
import { noteCardFixtures } from "./noteCardFixtures";
import { noteDialogFixtures } from "./noteDialogFixtures";
import { membersFixtures } from "./membersFixtures";

const projectColors = ["#e5484d", "#f76b15", "#ffc53d", "#30a46c", "#0090ff", "#8e4ec6"];

function Card({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section
      style={{
        display: "flex",
        flexDirection: "column",
        gap: "var(--space2)",
        padding: "var(--space3)",
        border: "1px solid var(--borderColor)",
        borderRadius: "var(--radius4)",
        minWidth: 0,
      }}
    >
      <Text size={2} color="color11" weight={600}>
        {title}
      </Text>
      {children}
    </section>
  );
}

const row = {
  display: "flex",
  flexDirection: "row",
  alignItems: "center",
  gap: "var(--space2)",
  flexWrap: "wrap",
} as const;
const column = {
  display: "flex",
  flexDirection: "column",
  gap: "var(--space3)",
  flex: "1 1 0",
  minWidth: 0,
} as const;

function Thrower(): ReactNode {
  throw new Error("fixture child failed");
}

function SharedPieces() {
  const [segment, setSegment] = useState("week");
  const [on, setOn] = useState(true);
  return (
    <div
      className="ui-root"
      style={{
        boxSizing: "border-box",
        minHeight: "100vh",
        padding: "var(--space4)",
        display: "flex",
        flexDirection: "column",
        gap: "var(--space3)",
      }}
    >
      <Card title="Buttons">
        <div style={row}>
          <Button>Plain</Button>
          <Button variant="active">Active</Button>
          <Button variant="red" icon={<Trash2 size={14} />}>
            Delete
          </Button>
          <Button variant="borderless">Borderless</Button>
          <Button disabled>Disabled</Button>
          <Button circular aria-label="Add" icon={<Plus size={16} />} />
          <Button circular variant="active" aria-label="Done" icon={<Check size={16} />} />
          <Divider vertical style={{ height: 24, margin: "0 var(--space1)" }} />
          <Button size={2}>Size 2</Button>
          <Button size={2.5}>Size 2.5</Button>
          <Button size={4} icon={<Bell size={18} />}>
            Size 4
          </Button>
        </div>
      </Card>
      <div style={{ display: "flex", flexDirection: "row", gap: "var(--space3)", alignItems: "flex-start" }}>
        <div style={column}>
          <Card title="Text and headings">
            <Heading size={6} level={3}>
              Section heading
            </Heading>
            <Heading size={7} level={3}>
              Heading step 7
            </Heading>
            <Text size={4}>Body text at step 4, the default.</Text>
            <Text size={3} color="color10">
              Secondary text at step 3.
            </Text>
            <Text size={2} color="color11">
              Small text at step 2.
            </Text>
          </Card>
          <Card title="Text field and segmented choice">
            <TextField placeholder="Your name" />
            <TextField defaultValue="Ann Example" />
            <SegmentRow value={segment} onValueChange={setSegment} aria-label="Range">
              <SegmentOption value="day">Day</SegmentOption>
              <SegmentOption value="week">Week</SegmentOption>
              <SegmentOption value="month">Month</SegmentOption>
            </SegmentRow>
          </Card>
        </div>
        <div style={column}>
          <Card title="Dots, swatches, dividers">
            <div style={row}>
              {projectColors.map((c) => (
                <ColorDot key={c} style={{ background: c }} />
              ))}
              <Divider vertical style={{ height: 14 }} />
              {projectColors.slice(0, 3).map((c) => (
                <ColorDot key={c} size="sm" style={{ background: c }} />
              ))}
            </div>
            <div style={row}>
              {projectColors.map((c, i) => (
                <ColorSwatch
                  key={c}
                  style={{ background: c, borderColor: i === 4 ? "var(--color)" : undefined }}
                />
              ))}
            </div>
            <Divider />
            <Text size={2} color="color10">
              Under a horizontal divider
            </Text>
          </Card>
          <Card title="Progress bars (−0.5, 0.25, 0.6, 1.7)">
            <ProgressBar progress={-0.5} />
            <ProgressBar progress={0.25} />
            <ProgressBar progress={0.6} fillColor="green10" />
            <ProgressBar progress={1.7} fillColor="red9" />
          </Card>
          <Card title="Error fallback">
            <div style={{ border: "1px dashed var(--borderColor)", borderRadius: "var(--radius3)" }}>
              <ErrorBoundary>
                <Thrower />
              </ErrorBoundary>
            </div>
          </Card>
        </div>
        <div style={column}>
          <Card title="Switch and spinner">
            <div style={row}>
              <Switch checked={on} onCheckedChange={setOn} aria-label="On" />
              <Switch checked={false} aria-label="Off" />
              <Switch checked disabled aria-label="Disabled" />
              <Spinner label="Loading" />
              <Spinner size={24} />
            </div>
          </Card>
          <Card title="Dropdown panel">
            <DropdownPanel style={{ position: "relative", alignSelf: "flex-start" }}>
              {["Personal", "Work", "Travel"].map((label, i) => (
                <div
                  key={label}
                  style={{ ...row, flexWrap: "nowrap", padding: "var(--space1_5) var(--space2)" }}
                >
                  <ColorDot style={{ background: projectColors[i] }} />
                  <Text size={3}>{label}</Text>
                </div>
              ))}
            </DropdownPanel>
          </Card>
          <Card title="Overlay: dim light, dark">
            <div style={{ ...row, flexWrap: "nowrap" }}>
              {(["light", "dark"] as const).map((dim) => (
                <div
                  key={dim}
                  style={{
                    position: "relative",
                    flex: "1 1 0",
                    height: 64,
                    borderRadius: "var(--radius3)",
                    overflow: "hidden",
                    background: "var(--color2)",
                    border: "1px solid var(--borderColor)",
                  }}
                >
                  <div style={{ ...row, padding: "var(--space2)" }}>
                    {projectColors.slice(0, 4).map((c) => (
                      <ColorDot key={c} style={{ background: c }} />
                    ))}
                  </div>
                  <Overlay dim={dim}>
                    <Spinner
                      size={20}
                      style={{ borderColor: "rgba(255,255,255,0.35)", borderTopColor: "#fff" }}
                    />
                  </Overlay>
                </div>
              ))}
            </div>
          </Card>
        </div>
      </div>
    </div>
  );
}

function ConfirmFixture() {
  return (
    <Backdrop>
      <ConfirmDialog
        title="Delete project"
        message={
          <MarkupText
            i18nKey="projects.deleteConfirm"
            values={{ project: "Groceries" }}
            components={{ b: <strong /> }}
          />
        }
        warning="This cannot be undone."
        confirmLabel="Delete"
        onConfirm={() => undefined}
        onClose={() => undefined}
      />
    </Backdrop>
  );
}

// The dialog stores nothing here: the fixture page has no account behind it.
const fixtureProfileStore = {
  operations: { setName: async () => undefined },
} as unknown as ProfileStore;

function DisplayNameFixture() {
  return (
    <Backdrop>
      <ProfileStoreContext.Provider value={fixtureProfileStore}>
        <DisplayNameDialog currentName="Ann Example" onClose={() => undefined} />
      </ProfileStoreContext.Provider>
    </Backdrop>
  );
}

/** A window-wide layer at 1000 under a confirmation at 2000. */
function ConfirmLayerFixture() {
  return (
    <Backdrop>
      <div
        data-testid="layer-1000"
        style={{ position: "fixed", inset: 0, zIndex: 1000, background: "var(--color2)" }}
      />
      <ConfirmDialog
        title="Remove attachment?"
        message="The image is removed from the note."
        confirmLabel="Remove"
        zIndex={2000}
        onConfirm={() => undefined}
        onClose={() => undefined}
      />
    </Backdrop>
  );
}

export const fixtures: Readonly<Record<string, ComponentType>> = {
  "shared-pieces": SharedPieces,
  "confirm-dialog": ConfirmFixture,
  "display-name-dialog": DisplayNameFixture,
  "confirm-layer": ConfirmLayerFixture,
  "note-editor": NoteEditorFixture,
  "note-formats": NoteFormatsFixture,
  "editor-link": EditorLinkFixture,
  "fade-scroll": FadeScrollFixture,
  ...keyVerificationFixtures,
  "invitations-dialog": () => <InvitationsFixture />,
  "invitations-dialog-unknown": InvitationsUnknownFirstFixture,
  ...bugReportFixtures,
  ...shellFixtures,
  ...settingsFixtures,
  ...frameFixtures,
  ...tagFixtures,
  ...sidebarFixtures,
  ...feedFixtures,
  ...accountDialogFixtures,
  ...composerFixtures,
  ...noteCardFixtures,
  ...noteDialogFixtures,
  ...membersFixtures,
};
