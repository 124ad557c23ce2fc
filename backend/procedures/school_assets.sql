-- The school's branding images in storage: which objects the bucket keeps.
--
-- The body of each function here is the one that runs. The runner
-- (backend/migrate) applies this file after the numbered migrations and again
-- whenever it changes; the numbered migration that first needed a function
-- declares it with a stand-in body that only raises, replaced by this one.

-- ---------------------------------------------------------------------------
-- The branding bucket keeps only the five images of each school, as PNG files
-- whose header reads (signature, a first IHDR chunk with a sound size, depth,
-- colour type and checksum), within the bucket's own size limit: whatever a
-- client names or labels its upload, nothing else is ever served from it.
-- The functions live in the storage schema only where it is this backend's
-- own: there the numbered migration declared them (see its ownership check). A
-- hosted service keeps its storage schema to itself, and the bucket's own
-- settings hold the rule.
DO $assets$
BEGIN
IF to_regprocedure('storage.guard_school_asset()') IS NULL THEN
  RETURN;
END IF;

CREATE OR REPLACE FUNCTION storage.crc32(p_bytes bytea) RETURNS bigint
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  crc bigint := 4294967295;
BEGIN
  FOR i IN 0 .. length(p_bytes) - 1 LOOP
    crc := crc # get_byte(p_bytes, i);
    FOR k IN 1 .. 8 LOOP
      crc := CASE WHEN crc & 1 = 1 THEN (crc >> 1) # 3988292384 ELSE crc >> 1 END;
    END LOOP;
  END LOOP;
  RETURN crc # 4294967295;
END
$$;

CREATE OR REPLACE FUNCTION storage.png_header_is_sound(p_content bytea) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  ihdr bytea;
BEGIN
  IF length(p_content) < 33
     OR substring(p_content FROM 1 FOR 16) <> '\x89504e470d0a1a0a0000000d49484452'::bytea THEN
    RETURN false;
  END IF;
  ihdr := substring(p_content FROM 13 FOR 17);  -- chunk type and data, as the checksum covers them
  RETURN get_byte(ihdr, 4) < 128 AND substring(ihdr FROM 5 FOR 4) <> '\x00000000'::bytea
     AND get_byte(ihdr, 8) < 128 AND substring(ihdr FROM 9 FOR 4) <> '\x00000000'::bytea
     AND get_byte(ihdr, 12) IN (1, 2, 4, 8, 16) AND get_byte(ihdr, 13) IN (0, 2, 3, 4, 6)
     AND get_byte(ihdr, 14) = 0 AND get_byte(ihdr, 15) = 0 AND get_byte(ihdr, 16) IN (0, 1)
     AND storage.crc32(ihdr) = (get_byte(p_content, 29)::bigint << 24) + (get_byte(p_content, 30) << 16)
                               + (get_byte(p_content, 31) << 8) + get_byte(p_content, 32);
END
$$;

CREATE OR REPLACE FUNCTION storage.guard_school_asset() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  size_limit bigint;
BEGIN
  IF NEW.bucket_id <> 'school-assets' THEN
    RETURN NEW;
  END IF;
  IF NEW.name !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/(logo|director_signature|manager_signature|secretary_signature|stamp)\.png$' THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Numele fișierului nu este al uneia dintre imaginile școlii.';
  END IF;
  SELECT b.file_size_limit INTO size_limit FROM storage.buckets b WHERE b.id = NEW.bucket_id;
  IF size_limit IS NOT NULL AND octet_length(NEW.content) > size_limit THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Fișierul este prea mare (max 2MB).';
  END IF;
  IF NEW.content_type <> 'image/png' OR NOT storage.png_header_is_sound(NEW.content) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Doar fișiere PNG sunt acceptate.';
  END IF;
  RETURN NEW;
END
$$;
END
$assets$;
