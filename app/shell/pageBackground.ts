// The window's background in each scheme: the theme's background colour, which the start-up
// script of index.html also paints before the bundle loads.
import { appThemeConfig, type SchemeName } from "../ui/themeConfig";

export const pageBackground: Readonly<Record<SchemeName, string>> = Object.freeze({
  light: appThemeConfig.schemes.light.background!,
  dark: appThemeConfig.schemes.dark.background!,
});
