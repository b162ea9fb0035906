/**
 * The loader of the native library: the file named by {@code hostgauge.library}, the native
 * bundled in the jar (through a private copy in a folder of the user's own), or
 * {@code System.loadLibrary("hostgauge")}. Applications call it only for a contract class of
 * their own.
 */
package hostgauge.loader;
