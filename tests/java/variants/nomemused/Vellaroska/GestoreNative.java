package Vellaroska;

/** No memUsed field. */
public class GestoreNative {
    static {
        String copy = hostgauge.jvmtest.Variants.libraryCopy();
        try {
            System.load(copy);
        } finally {
            hostgauge.jvmtest.Variants.discard(copy);
        }
    }

    public float cpu;
    public long memTot;
    public long memFree;

    public native float getCpuNative();

    public native long getMemNative();
}
