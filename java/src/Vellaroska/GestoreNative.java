package Vellaroska;

/**
 * Live readings of the load on this machine, taken by libhostgauge.so (Linux) or hostgauge.dll
 * (Windows). Each call takes a fresh reading, stores it in the fields and returns the key figure.
 */
public class GestoreNative {
    static {
        // The native bundled in the jar for this JVM, or one named or installed the old way.
        hostgauge.loader.NativeLoader.load();
    }

    /** Processor load in percent, as of the last getCpuNative(). */
    public float cpu;
    /** Memory total, used and free, as of the last getMemNative(): KiB on Linux, bytes on Windows. */
    public long memTot;
    public long memUsed;
    public long memFree;

    /** Takes a processor reading, stores it in {@link #cpu} and returns it. */
    public native float getCpuNative();

    /** Takes a memory reading, stores it in the three memory fields and returns the free figure. */
    public native long getMemNative();
}
