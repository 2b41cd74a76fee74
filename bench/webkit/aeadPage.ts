// Page code of the web-view AEAD benchmark.
import { measureAead } from "./aeadMeasure";

(window as unknown as { benchAead: typeof measureAead }).benchAead = measureAead;
