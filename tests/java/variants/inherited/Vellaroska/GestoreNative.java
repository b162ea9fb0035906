package Vellaroska;

/** The fields come from the superclass. */
public class GestoreNative extends Base {
    static {
        System.load(hostgauge.jvmtest.Variants.libraryCopy());
    }

    public native float getCpuNative();

    public native long getMemNative();
}
