package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.Collections;
import java.util.Locale;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/** The platform names the loader derives from os.name and os.arch, and the natives behind them. */
@Tag("loader")
class PlatformTest {
    @Test
    void normalisesWhatJvmsReport() {
        String[][] cases = {
            // os.name, os.arch, platform, bundled?
            {"Linux", "x86", "linux-x86", "yes"},
            {"Linux", "i386", "linux-x86", "yes"},
            {"Linux", "i486", "linux-x86", "yes"},
            {"Linux", "i586", "linux-x86", "yes"},
            {"Linux", "i686", "linux-x86", "yes"},
            {"Linux", "amd64", "linux-x86_64", "yes"},
            {"Linux", "x86_64", "linux-x86_64", "yes"},
            {"Linux", "aarch64", "linux-aarch64", "yes"},
            {"Linux", "arm64", "linux-aarch64", "yes"},
            {"Linux", "arm", "linux-arm", "yes"},
            {"Linux", "armv7l", "linux-arm", "yes"},
            {"Linux", "armv7", "linux-arm", "yes"},
            {"Linux", "armhf", "linux-arm", "yes"},
            {"Linux", "ppc64le", "linux-ppc64le", "yes"},
            {"Linux", "powerpc64le", "linux-ppc64le", "yes"},
            {"Linux", "s390x", "linux-s390x", "yes"},
            {"Linux", "riscv64", "linux-riscv64", "yes"},
            {"Linux", "loongarch64", "linux-loongarch64", "yes"},
            {"Linux", "mips64el", "linux-mips64el", "yes"},
            {"LINUX", "AMD64", "linux-x86_64", "yes"},
            {"Windows 10", "x86", "windows-x86", "yes"},
            {"Windows Server 2019", "amd64", "windows-x86_64", "yes"},
            {"Windows 11", "x86_64", "windows-x86_64", "yes"},
            // No native matches these.
            {"Windows 11", "aarch64", "windows-aarch64", "no"},
            {"Linux", "sparcv9", "linux-sparcv9", "no"},
            {"Linux", "mips", "linux-mips", "no"},
            // Big-endian POWER and 31-bit IBM Z are other machines.
            {"Linux", "ppc64", "linux-ppc64", "no"},
            {"Linux", "s390", "linux-s390", "no"},
            // The names OSGi frameworks normalise to.
            {"Linux", "x86-64", "linux-x86_64", "yes"},
            {"Linux", "arm_le", "linux-arm", "yes"},
            {"Mac OS X", "aarch64", "macosx-aarch64", "no"},
            {"FreeBSD", "amd64", "freebsd-x86_64", "no"},
            {"SunOS", "sparcv9", "sunos-sparcv9", "no"},
            {"", "", "-", "no"},
        };
        for (String[] c : cases) {
            String platform = Platforms.platform(c[0], c[1]);
            assertEquals(c[2], platform, c[0] + " / " + c[1]);
            assertEquals(c[3].equals("yes"), Platforms.BUNDLED.contains(platform), platform);
        }
    }

    @Test
    void normalisesTheSameUnderATurkishLocale() {
        Locale saved = Locale.getDefault();
        Locale.setDefault(new Locale("tr", "TR"));
        try {
            assertEquals("linux-x86_64", Platforms.platform("LINUX", "AMD64"));
            assertEquals("windows-x86", Platforms.platform("WINDOWS 10", "I386"));
        } finally {
            Locale.setDefault(saved);
        }
    }

    /**
     * A soft-float ARM JVM reports "arm" as the hard-float one does: its ELF header tells them
     * apart. Made-up headers, and the launchers of Debian's armhf, armel and x86-64 JVMs that the build names.
     */
    @Test
    void tellsSoftFromHardFloatArmByTheElfHeader() throws IOException {
        Object[][] made = {
            // class, byte order, machine, e_flags | soft-float ARM?
            {1, 1, 40, 0x05000200, true},   // EABI5, soft-float
            {1, 1, 40, 0x05000000, true},   // EABI5, no float flag: soft-float calls
            {1, 1, 40, 0x05000400, false},  // EABI5, hard-float
            {2, 1, 40, 0x05000200, false},  // not 32-bit
            {1, 2, 40, 0x05000200, false},  // big-endian
            {1, 1, 62, 0x00000200, false},  // x86-64's number
        };
        for (Object[] c : made) {
            byte[] h = new byte[64];
            h[0] = 0x7f;
            h[1] = 'E';
            h[2] = 'L';
            h[3] = 'F';
            h[4] = (byte) (int) (Integer) c[0];
            h[5] = (byte) (int) (Integer) c[1];
            h[18] = (byte) (int) (Integer) c[2];
            int flags = (Integer) c[3];
            for (int i = 0; i < 4; i++) h[36 + i] = (byte) (flags >>> (8 * i));
            assertEquals(c[4], Platforms.softFloatArm(h), java.util.Arrays.toString(c));
        }
        assertEquals(false, Platforms.softFloatArm(new byte[10]));
        // The launchers that the build names (on the machine's JVM), each of which must be there:
        // "FILE=SOFT,...".
        String launchers = System.getProperty("hostgauge.launchers", "");
        for (String j : launchers.isEmpty() ? new String[0] : launchers.split(",")) {
            int at = j.lastIndexOf('=');
            java.nio.file.Path launcher = java.nio.file.Paths.get(j.substring(0, at));
            byte[] header = java.nio.file.Files.readAllBytes(launcher);
            assertEquals(Boolean.parseBoolean(j.substring(at + 1)), Platforms.softFloatArm(header), j);
        }
        // The JVM that runs this test (x86 or x86-64) is no soft-float ARM one, whatever it reports.
        assertEquals("linux-arm", Platforms.running("Linux", "arm"));
    }

    /** Each folder of the jar holds the native of its own platform, not another's. */
    @Test
    void everyBundledPlatformHasItsOwnNative() throws IOException {
        String[][] natives = {
            // platform, format, class and byte order (ELF) or nothing (PE), machine
            {"linux-x86", "ELF", "1 LE", "3"},
            {"linux-x86_64", "ELF", "2 LE", "62"},
            {"linux-aarch64", "ELF", "2 LE", "183"},
            {"linux-arm", "ELF", "1 LE", "40"},
            {"linux-ppc64le", "ELF", "2 LE", "21"},
            {"linux-s390x", "ELF", "2 BE", "22"},
            {"linux-riscv64", "ELF", "2 LE", "243"},
            {"linux-loongarch64", "ELF", "2 LE", "258"},
            {"linux-armel", "ELF", "1 LE", "40"},
            {"linux-mips64el", "ELF", "2 LE", "8"},
            {"windows-x86", "PE", "", "332"},
            {"windows-x86_64", "PE", "", "34404"},
        };
        assertEquals(natives.length, Platforms.BUNDLED.size());
        for (String[] n : natives) {
            String resource = "/hostgauge/loader/" + n[0] + "/" + Platforms.libraryFile(n[0]);
            byte[] head = new byte[4096];
            try (InputStream in = PlatformTest.class.getResourceAsStream(resource)) {
                assertNotNull(in, resource);
                int got = 0;
                for (int r; got < head.length && (r = in.read(head, got, head.length - got)) > 0; ) got += r;
            }
            if (n[1].equals("ELF")) {
                assertEquals("\u007fELF", new String(head, 0, 4, "ISO-8859-1"), resource);
                String[] form = n[2].split(" ");
                assertEquals(Integer.parseInt(form[0]), head[4], resource + ": ELF class");
                boolean big = form[1].equals("BE");
                assertEquals(big ? 2 : 1, head[5], resource + ": byte order");
                int machine = big ? (head[18] & 0xff) << 8 | (head[19] & 0xff) : u16(head, 18);
                assertEquals(Integer.parseInt(n[3]), machine, resource + ": machine");
            } else {
                assertEquals("MZ", new String(head, 0, 2, "ISO-8859-1"), resource);
                int pe = u16(head, 0x3c) | u16(head, 0x3e) << 16;
                assertEquals("PE\0\0", new String(head, pe, 4, "ISO-8859-1"), resource);
                assertEquals(Integer.parseInt(n[3]), u16(head, pe + 4), resource + ": machine");
            }
        }
    }

    /** Class files of version 52, which a Java 8 JVM runs, and the manifest a user reads. */
    @Test
    void theJarIsForJava8AndSaysWhatItIs() throws IOException {
        int classes = 0;
        try (JarFile jar = new JarFile(JarTesting.jar().toFile())) {
            for (JarEntry e : Collections.list(jar.entries())) {
                if (!e.getName().endsWith(".class")) continue;
                // Java 8 reads none of versions/: the module descriptor there is for Java 9.
                boolean module = e.getName().equals("META-INF/versions/9/module-info.class");
                assertTrue(module || !e.getName().startsWith("META-INF/"), e.getName());
                try (DataInputStream in = new DataInputStream(jar.getInputStream(e))) {
                    assertEquals(0xCAFEBABE, in.readInt(), e.getName());
                    in.readUnsignedShort();
                    assertEquals(module ? 53 : 52, in.readUnsignedShort(), e.getName());
                }
                classes++;
            }
            assertTrue(classes >= 4, classes + " classes");
            Attributes main = jar.getManifest().getMainAttributes();
            assertEquals("hostgauge", main.getValue("Implementation-Title"));
            assertNull(main.getValue("Automatic-Module-Name"), "the module descriptor names the module");
            assertEquals("hostgauge.Readings", main.getValue("Main-Class"));
            assertEquals("Apache-2.0", main.getValue("Bundle-License"));
            assertEquals("true", main.getValue("Multi-Release"));
            // OSGi's form of the same version: a development version's "-SNAPSHOT" as a qualifier.
            String bundleVersion = main.getValue("Bundle-Version");
            assertEquals(main.getValue("Implementation-Version").replace('-', '.'), bundleVersion);
            assertTrue(bundleVersion.matches("[0-9]+\\.[0-9]+\\.[0-9]+(\\.[A-Za-z0-9_-]+)?"), bundleVersion);
            assertEquals("org.hostgauge.hostgauge", main.getValue("Bundle-SymbolicName"));
            assertEquals("osgi.ee;filter:=\"(&(osgi.ee=JavaSE)(version>=1.8))\";resolution:=optional",
                    main.getValue("Require-Capability"));
            String nativeCode = main.getValue("Bundle-NativeCode");
            for (String platform : Platforms.BUNDLED) {
                assertTrue(nativeCode.contains("hostgauge/loader/" + platform + "/" + Platforms.libraryFile(platform) + ";"),
                        platform + " in " + nativeCode);
            }
            assertTrue(nativeCode.endsWith(",*"), nativeCode);
            // Every processor name of a clause is one that the loader takes for that clause's machine.
            for (String clause : nativeCode.split(",")) {
                if (clause.equals("*")) continue;
                String platform = clause.substring("hostgauge/loader/".length(), clause.indexOf('/', "hostgauge/loader/".length()));
                int processors = 0;
                for (String part : clause.split(";")) {
                    if (!part.startsWith("processor=")) continue;
                    processors++;
                    String name = part.substring("processor=".length());
                    assertEquals(platform.substring(platform.indexOf('-') + 1), Platforms.arch(name), clause);
                }
                assertTrue(processors > 0, clause);
            }
            assertTrue(jar.getJarEntry("META-INF/versions/9/module-info.class") != null);
            JarEntry license = jar.getJarEntry("META-INF/LICENSE");
            assertNotNull(license, "no META-INF/LICENSE");
            try (InputStream in = jar.getInputStream(license)) {
                String text = new String(readAll(in), StandardCharsets.UTF_8);
                assertTrue(text.contains("Apache License") && text.contains("Version 2.0, January 2004"));
            }
            assertTrue(JarTesting.jar().getFileName().toString()
                    .equals("hostgauge-" + main.getValue("Implementation-Version") + ".jar"));
        }
    }

    private static byte[] readAll(InputStream in) throws IOException {  // Java 8 has no readAllBytes
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buf = new byte[8192];
        for (int n; (n = in.read(buf)) > 0;) out.write(buf, 0, n);
        return out.toByteArray();
    }

    private static int u16(byte[] b, int at) {
        return (b[at] & 0xff) | (b[at + 1] & 0xff) << 8;
    }
}
