// The open-source packages the application ships, with their licences; a name with a repository
// opens it when an opener is given.
import { useTranslation } from "react-i18next";
import { Text } from "../../ui/Text";
import { CollapsibleCard } from "../screen/CollapsibleCard";
import type { PackageLicense } from "./packageLicense";
import "../screen/settings.css";

export interface LicensesListProps {
  packages: readonly PackageLicense[];
  onOpenUrl?: (url: string) => void;
}

export function LicensesList({ packages, onOpenUrl }: LicensesListProps) {
  const { t } = useTranslation();
  return (
    <CollapsibleCard title={t("licenses.title")} count={packages.length}>
      <div className="settings-licenses">
        {packages.map((pkg) => {
          const { repository } = pkg;
          return (
            <div key={`${pkg.name}@${pkg.version}`} className="settings-license-row">
              <div style={{ display: "flex", flexDirection: "column", minWidth: 0 }}>
                {repository && onOpenUrl ? (
                  <button
                    type="button"
                    className="settings-text-button settings-license-link ui-body-3"
                    onClick={() => onOpenUrl(repository)}
                  >
                    {pkg.name}
                  </button>
                ) : (
                  <Text size={3}>{pkg.name}</Text>
                )}
                <Text size={1} color="color10">
                  {pkg.version}
                </Text>
              </div>
              <Text size={2} color="color11" style={{ textAlign: "right" }}>
                {pkg.license}
              </Text>
            </div>
          );
        })}
      </div>
    </CollapsibleCard>
  );
}
