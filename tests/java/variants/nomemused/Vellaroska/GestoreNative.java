package Vellaroska;

/** No memUsed field. */
public class GestoreNative {
    static {
        System.load(hostgauge.jvmtest.Variants.libraryCopy());
    }

    public float cpu;
    public long memTot;
    public long memFree;

    public native float getCpuNative();

    public native long getMemNative();
}
