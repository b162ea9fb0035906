package Vellaroska;

/** The fields come from the superclass. */
public class GestoreNative extends Base {
    static {
        String copy = hostgauge.jvmtest.Variants.libraryCopy();
        try {
            System.load(copy);
        } finally {
            hostgauge.jvmtest.Variants.discard(copy);
        }
    }

    public native float getCpuNative();

    public native long getMemNative();
}
