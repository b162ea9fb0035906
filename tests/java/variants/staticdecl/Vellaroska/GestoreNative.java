package Vellaroska;

/** Everything declared static: the entry points then receive the class object. */
public class GestoreNative {
    static {
        System.load(hostgauge.jvmtest.Variants.libraryCopy());
    }

    public static float cpu;
    public static long memTot;
    public static long memUsed;
    public static long memFree;

    public static native float getCpuNative();

    public static native long getMemNative();
}
