/**
 * Live readings of the processor and memory load of the machine, through JNI: the contract class
 * {@link Vellaroska.GestoreNative} and, for an application's own contract class, the loader
 * {@link hostgauge.loader.NativeLoader}. Nothing else is exported.
 */
module hostgauge {
    exports Vellaroska;
    exports hostgauge.loader;
}
