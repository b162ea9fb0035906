package Vellaroska;

/** Everything declared static: the entry points then receive the class object. */
public class GestoreNative {
    static {
        String copy = hostgauge.jvmtest.Variants.libraryCopy();
        try {
            System.load(copy);
        } finally {
            hostgauge.jvmtest.Variants.discard(copy);
        }
    }

    public static float cpu;
    public static long memTot;
    public static long memUsed;
    public static long memFree;

    public static native float getCpuNative();

    public static native long getMemNative();
}
