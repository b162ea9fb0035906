package Vellaroska;

/** cpu declared with the wrong type. */
public class GestoreNative {
    static {
        String copy = hostgauge.jvmtest.Variants.libraryCopy();
        try {
            System.load(copy);
        } finally {
            hostgauge.jvmtest.Variants.discard(copy);
        }
    }

    public double cpu;
    public long memTot;
    public long memUsed;
    public long memFree;

    public native float getCpuNative();

    public native long getMemNative();
}
