// Catches a failed render below it, logs it once and shows the fallback in its place from then on.
// It never resets by itself: a new boundary (a new key or parent) renders the content again.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { useTranslation } from "react-i18next";

export interface ErrorBoundaryProps {
  fallback?: ReactNode;
  children?: ReactNode;
}

interface ErrorBoundaryState {
  failed: boolean;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { failed: false };

  static getDerivedStateFromError(): ErrorBoundaryState {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, _info: ErrorInfo): void {
    void logger.error(`ErrorBoundary caught: ${errorMessage(error)}`);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    if (this.props.fallback !== undefined) return this.props.fallback;
    return <RenderFailed />;
  }
}

function RenderFailed() {
  const { t } = useTranslation();
  return (
    <div className="ui-error-fallback">
      <span className="ui-text ui-body-4">{t("errors.renderFailed")}</span>
    </div>
  );
}
