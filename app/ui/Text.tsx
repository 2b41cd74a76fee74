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

type TagName = TextElement | "h1" | "h2" | "h3" | "h4" | "h5" | "h6";

function FontText({
  tag: Tag,
  fontClass,
  color,
  weight,
  className,
  style,
  children,
  ...rest
}: Omit<TextProps, "as" | "size"> & { tag: TagName; fontClass: string }) {
  return (
    <Tag
      className={`${fontClass}${className ? ` ${className}` : ""}`}
      style={textStyle(color, weight, style)}
      {...rest}
    >
      {children}
    </Tag>
  );
}

/** Inline text by default; `as` "p" or "div" for a block. */
export function Text({ as = "span", size = 4, ...rest }: TextProps) {
  return <FontText tag={as} fontClass={`ui-text ui-body-${size}`} {...rest} />;
}

export interface HeadingProps extends Omit<TextProps, "as"> {
  /** The document level (h1…h6); the look comes from `size`. */
  level?: 1 | 2 | 3 | 4 | 5 | 6;
}

export function Heading({ size = 8, level = 2, ...rest }: HeadingProps) {
  return <FontText tag={`h${level}`} fontClass={`ui-heading ui-heading-${size}`} {...rest} />;
}
