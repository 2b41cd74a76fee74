// Text and headings at the steps of the body and heading font tables.
import type { CSSProperties, HTMLAttributes, ReactNode } from "react";
import { colorValue } from "./tokens";

export type FontStepNumber = 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15 | 16;

interface TextOwnProps {
  /** Font step; the body default is 4. */
  size?: FontStepNumber;
  /** A colour token ("color10") or a CSS colour. */
  color?: string;
  weight?: CSSProperties["fontWeight"];
  children?: ReactNode;
}

type TextElement = "span" | "p" | "div";

export type TextProps = TextOwnProps & Omit<HTMLAttributes<HTMLElement>, "color"> & { as?: TextElement };

function textStyle(
  color: string | undefined,
  weight: TextOwnProps["weight"],
  style: CSSProperties | undefined,
) {
  return {
    ...(color ? { color: colorValue(color) } : {}),
    ...(weight !== undefined ? { fontWeight: weight } : {}),
    ...style,
  };
}

/** Inline text by default; `as` "p" or "div" for a block. */
export function Text({
  as: Tag = "span",
  size = 4,
  color,
  weight,
  className,
  style,
  children,
  ...rest
}: TextProps) {
  return (
    <Tag
      className={`ui-text ui-body-${size}${className ? ` ${className}` : ""}`}
      style={textStyle(color, weight, style)}
      {...rest}
    >
      {children}
    </Tag>
  );
}

export interface HeadingProps extends Omit<TextProps, "as"> {
  /** The document level (h1…h6); the look comes from `size`. */
  level?: 1 | 2 | 3 | 4 | 5 | 6;
}

export function Heading({
  size = 8,
  level = 2,
  color,
  weight,
  className,
  style,
  children,
  ...rest
}: HeadingProps) {
  const Tag = `h${level}` as const;
  return (
    <Tag
      className={`ui-heading ui-heading-${size}${className ? ` ${className}` : ""}`}
      style={textStyle(color, weight, style)}
      {...rest}
    >
      {children}
    </Tag>
  );
}
