package Vellaroska;

/**
 * Live readings of the load on this machine, taken by libhostgauge.so (Linux) or hostgauge.dll
 * (Windows). Each call takes a fresh reading, stores it in the fields of this object and returns
 * the key figure; nothing is cached, and calls on several threads at once are independent (give
 * each thread an object of its own if it reads the fields).
 *
 * <p>The first use of the class loads the native library (see
 * {@link hostgauge.loader.NativeLoader}); when none can be loaded it throws one
 * {@link UnsatisfiedLinkError} that names every attempt. A subclass, or a class of this name of an
 * application's own, must have the four fields: a missing one makes the call raise
 * {@link NoSuchFieldError} (the processor call stores nothing then; the memory call stores the
 * fields before the missing one).
 *
 * <p>The two platforms measure differently:
 * <table>
 * <caption>What the figures are</caption>
 * <tr><th></th><th>Linux</th><th>Windows</th></tr>
 * <tr><td>{@link #cpu}</td><td>the sum of the {@code %CPU} column of {@code ps -A -o pcpu}: each
 * process's average share of one processor over its whole lifetime, so not the current load, not
 * divided by the number of processors, and above 100 on a busy machine with several</td>
 * <td>percent busy of processor 0 alone over about 200 ms, 0 to 100</td></tr>
 * <tr><td>{@link #memTot}, {@link #memUsed}, {@link #memFree}</td><td>the {@code Total:} line of
 * {@code free -t}: physical memory and swap together, in KiB</td><td>bytes of physical memory:
 * total, total less available, available (the page file is not included)</td></tr>
 * </table>
 *
 * <p>On a 32-bit JVM (x86, 32-bit ARM) the memory figures are counted in 32 bits and a figure
 * larger than 2147483647 reads 2147483647; on 64-bit JVMs they arrive whole.
 */
public class GestoreNative {
    static {
        // The native bundled in the jar for this JVM, or one named or installed the old way.
        hostgauge.loader.NativeLoader.load();
    }

    /**
     * The processor figure of the last {@link #getCpuNative()}: on Linux the sum of the
     * per-process lifetime percentages of {@code ps} (one processor fully busy for a process's
     * whole life is 100), on Windows percent busy of processor 0, 0 to 100. -1.0 when the reading
     * failed. 0 until the first call.
     */
    public float cpu;
    /**
     * Total memory, as of the last {@link #getMemNative()}: KiB of physical memory and swap on
     * Linux, bytes of physical memory on Windows. 0 when the reading failed.
     */
    public long memTot;
    /**
     * Used memory, as of the last {@link #getMemNative()}: KiB of physical memory and swap in use
     * on Linux, bytes of physical memory less the available on Windows. 0 when the reading failed.
     */
    public long memUsed;
    /**
     * Free memory, as of the last {@link #getMemNative()}: KiB of physical memory and swap free on
     * Linux, bytes of physical memory available on Windows. -1 when the reading failed.
     */
    public long memFree;

    /** An object whose figures are 0 until its first reading; it holds nothing to release. */
    public GestoreNative() {
    }

    /**
     * Takes a processor reading, stores it in {@link #cpu} and returns it.
     *
     * <p>Linux runs {@code ps} for it: some 15 ms, longer with many processes. Windows samples
     * for about 200 ms and returns after some 600 ms or more.
     *
     * @return the figure (see {@link #cpu}); on Linux -1.0 when no process could be created (the
     *     library then prints {@code Non riesco a fare la fork} on standard output) or when
     *     {@code ps} did not end within the deadline ({@code HOSTGAUGE_TIMEOUT}, 20 s by default),
     *     and 0.0 when {@code /bin/ps} is missing or cannot run; on Windows 0.0 when no counter
     *     value could be formed
     * @throws NoSuchFieldError if this object's class has no {@code float cpu} field
     */
    public native float getCpuNative();

    /**
     * Takes a memory reading, stores it in {@link #memTot}, {@link #memUsed} and {@link #memFree}
     * and returns the free figure.
     *
     * <p>Linux runs {@code free} for it: a few milliseconds. Windows asks the kernel: microseconds.
     *
     * @return the free figure (see {@link #memFree}); on Linux -1, with total and used 0, when no
     *     process could be created (with the message above) or {@code free} did not end within
     *     the deadline, and 0 for all three when {@code /usr/bin/free} is missing or prints no
     *     {@code Total:} line
     * @throws NoSuchFieldError if this object's class lacks one of the three {@code long} fields
     */
    public native long getMemNative();
}
