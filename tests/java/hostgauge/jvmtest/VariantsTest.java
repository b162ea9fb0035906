package hostgauge.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.reflect.Field;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/** Other shapes of the Java class: inherited fields are served, missing ones raise the lookup's error. */
@Tag("contract")
class VariantsTest {
    private static void assertCpuServed(Class<?> cls, Object g) throws Throwable {
        float cpu = (Float) Variants.call(cls, g, "getCpuNative");
        assertEquals(Float.floatToRawIntBits(cpu), Float.floatToRawIntBits(cls.getField("cpu").getFloat(g)));
    }

    @Test
    void inheritedFieldsAreServed() throws Throwable {
        Class<?> cls = Variants.load("inherited");
        Object g = cls.getDeclaredConstructor().newInstance();
        long total = FreeTotals.read()[0];
        long free = (Long) Variants.call(cls, g, "getMemNative");
        assertEquals(total, cls.getField("memTot").getLong(g));
        assertEquals(free, cls.getField("memFree").getLong(g));
        assertCpuServed(cls, g);
    }

    @Test
    void missingMemUsedStopsAfterMemTot() throws Throwable {
        Class<?> cls = Variants.load("nomemused");
        Object g = cls.getDeclaredConstructor().newInstance();
        Field memTot = cls.getField("memTot");
        Field memFree = cls.getField("memFree");
        memTot.setLong(g, -7);
        memFree.setLong(g, -9);
        long total = FreeTotals.read()[0];
        NoSuchFieldError e = assertThrows(NoSuchFieldError.class, () -> Variants.call(cls, g, "getMemNative"));
        assertTrue(e.getMessage().contains("memUsed"), e.getMessage());
        assertEquals(total, memTot.getLong(g), "memTot was stored before the failed lookup");
        assertEquals(-9, memFree.getLong(g), "memFree comes after it and stays");
        assertCpuServed(cls, g);
    }

    @Test
    void cpuDeclaredDoubleCountsAsMissing() throws Throwable {
        Class<?> cls = Variants.load("cpudouble");
        Object g = cls.getDeclaredConstructor().newInstance();
        Field cpu = cls.getField("cpu");
        cpu.setDouble(g, 42.5);
        NoSuchFieldError e = assertThrows(NoSuchFieldError.class, () -> Variants.call(cls, g, "getCpuNative"));
        assertTrue(e.getMessage().contains("cpu"), e.getMessage());
        assertEquals(42.5, cpu.getDouble(g));
        long total = FreeTotals.read()[0];
        Variants.call(cls, g, "getMemNative");
        assertEquals(total, cls.getField("memTot").getLong(g), "the memory fields are still served");
    }

    @Test
    void staticDeclarationsFindNoField() throws Throwable {
        Class<?> cls = Variants.load("staticdecl");
        Field cpu = cls.getField("cpu");
        Field memTot = cls.getField("memTot");
        cpu.setFloat(null, 3.25f);
        memTot.setLong(null, 77);
        NoSuchFieldError e = assertThrows(NoSuchFieldError.class, () -> Variants.call(cls, null, "getCpuNative"));
        assertTrue(e.getMessage().contains("cpu"), e.getMessage());
        e = assertThrows(NoSuchFieldError.class, () -> Variants.call(cls, null, "getMemNative"));
        assertTrue(e.getMessage().contains("memTot"), e.getMessage());
        assertEquals(3.25f, cpu.getFloat(null));
        assertEquals(77, memTot.getLong(null));
    }
}
