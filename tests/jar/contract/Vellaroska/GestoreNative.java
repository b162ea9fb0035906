package Vellaroska;

/**
 * An application's own contract class, kept in a class loader of its own (as a web application
 * keeps its classes) while the loader's class comes from the parent: it hands the loader its
 * lookup, so that the native binds to this class's loader.
 */
public class GestoreNative {
    static {
        hostgauge.loader.NativeLoader.load(java.lang.invoke.MethodHandles.lookup());
    }

    public float cpu;
    public long memTot;
    public long memUsed;
    public long memFree;

    public native float getCpuNative();

    public native long getMemNative();
}
