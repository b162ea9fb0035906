package hostgauge.loader;

import java.util.Arrays;
import java.util.Collections;
import java.util.HashSet;
import java.util.Locale;
import java.util.Set;

/**
 * The platform of the running JVM, named like the folders of bundled natives: os.arch describes
 * the JVM, not the kernel, so a 32-bit JVM on a 64-bit system is "x86".
 */
final class Platforms {
    private Platforms() {}

    /** The platforms whose native the jar carries, each in a folder of this name. */
    static final Set<String> BUNDLED = Collections.unmodifiableSet(new HashSet<>(Arrays.asList(
            "linux-x86", "linux-x86_64", "linux-aarch64", "linux-arm", "linux-ppc64le",
            "linux-s390x", "windows-x86", "windows-x86_64")));

    /** "linux", "windows", or the name itself folded to lower-case letters and digits. */
    static String os(String osName) {
        // Locale.ROOT: under a Turkish default locale "LINUX" would fold to "lınux".
        String name = osName.toLowerCase(Locale.ROOT);
        if (name.startsWith("linux")) return "linux";
        if (name.startsWith("windows")) return "windows";
        return name.replaceAll("[^a-z0-9]+", "");
    }

    static String arch(String osArch) {
        String arch = osArch.toLowerCase(Locale.ROOT).trim();
        switch (arch) {
            case "x86":
            case "i386":
            case "i486":
            case "i586":
            case "i686":
                return "x86";
            case "amd64":
            case "x86_64":
                return "x86_64";
            case "aarch64":
            case "arm64":
                return "aarch64";
            // 32-bit ARM: the bundled native is hard-float; a soft-float JVM reports "arm" too and
            // then fails to load it, which sends the loader on to java.library.path.
            case "arm":
            case "armhf":
            case "armv7l":
            case "armv7":
                return "arm";
            case "ppc64le":
            case "powerpc64le":
                return "ppc64le";
            default:
                return arch.replaceAll("[^a-z0-9_]+", "");
        }
    }

    /** For example "linux-x86_64"; it may name a platform that the jar has no native for. */
    static String platform(String osName, String osArch) {
        return os(osName) + "-" + arch(osArch);
    }

    /** The file name of the native library on that platform. */
    static String libraryFile(String platform) {
        return platform.startsWith("windows-")
                ? NativeLoader.LIBRARY + ".dll" : "lib" + NativeLoader.LIBRARY + ".so";
    }
}
