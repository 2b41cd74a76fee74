// Page code of the web-view AEAD benchmark.
import { measureAead, measureEnvelope } from "./aeadMeasure";

Object.assign(window, { benchAead: measureAead, benchEnvelope: measureEnvelope });
