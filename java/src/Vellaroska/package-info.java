/**
 * The contract class {@link Vellaroska.GestoreNative}: the processor and memory readings, whose
 * native methods the hostgauge library implements.
 */
package Vellaroska;
