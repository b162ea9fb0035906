package Vellaroska;

/** cpu declared with the wrong type. */
public class GestoreNative {
    static {
        System.load(hostgauge.jvmtest.Variants.libraryCopy());
    }

    public double cpu;
    public long memTot;
    public long memUsed;
    public long memFree;

    public native float getCpuNative();

    public native long getMemNative();
}
