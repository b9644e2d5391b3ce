#include "recorder/central/centralmigrations.h"

namespace {

// Version 1: the tables, their indexes, the month partitions' function and the rights.
const char* const kVersion1 = R"SQL(
CREATE EXTENSION IF NOT EXISTS pg_trgm;

CREATE TABLE calvetra.workstations (
    name text PRIMARY KEY,
    login_role name NOT NULL UNIQUE,
    registered timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE calvetra.call_records (
    workstation text NOT NULL REFERENCES calvetra.workstations (name),
    record_id text NOT NULL,
    start_time timestamp NOT NULL,
    extension text NOT NULL DEFAULT '',
    number text NOT NULL DEFAULT '',
    trunk text NOT NULL DEFAULT '',
    call_seconds integer,
    recording_seconds integer,
    call_type text NOT NULL DEFAULT '',
    recording_id text NOT NULL DEFAULT '',
    kind text NOT NULL DEFAULT '',
    voice boolean NOT NULL DEFAULT false,
    line_id text NOT NULL DEFAULT '',
    replicated timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (workstation, record_id, start_time)
) PARTITION BY RANGE (start_time);
CREATE INDEX call_records_start ON calvetra.call_records (start_time);
CREATE INDEX call_records_extension ON calvetra.call_records (extension, start_time);
CREATE INDEX call_records_number ON calvetra.call_records USING gin (number gin_trgm_ops);
CREATE INDEX call_records_recording ON calvetra.call_records (workstation, recording_id)
    WHERE recording_id <> '';

CREATE TABLE calvetra.recordings (
    workstation text NOT NULL REFERENCES calvetra.workstations (name),
    recording_id text NOT NULL,
    line_id text NOT NULL DEFAULT '',
    start_time timestamp NOT NULL,
    length_ms bigint NOT NULL CHECK (length_ms >= 0),
    sha256 text NOT NULL CHECK (sha256 ~ '^[0-9a-f]{64}$'),
    audio bytea NOT NULL,
    replicated timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (workstation, recording_id)
);
-- WAV audio does not compress: kept out of line without trying.
ALTER TABLE calvetra.recordings ALTER COLUMN audio SET STORAGE EXTERNAL;

CREATE TABLE calvetra.audit_rows (
    workstation text NOT NULL REFERENCES calvetra.workstations (name),
    seq bigint NOT NULL,
    at timestamp NOT NULL,
    user_name text NOT NULL,
    action text NOT NULL,
    object text NOT NULL,
    previous_hash text NOT NULL,
    hash text NOT NULL,
    replicated timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (workstation, seq)
);

-- The workstation of the session's login role; NULL for any other role.
CREATE FUNCTION calvetra.own_workstation() RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$ SELECT name FROM calvetra.workstations WHERE login_role = session_user $$;

-- The month partition of call_records for `day`, created when missing. It runs with the
-- rights of the schema's owner, so that a workstation needs no right to create tables.
CREATE FUNCTION calvetra.ensure_month(day date) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
DECLARE
    first date := date_trunc('month', day)::date;
    part text := format('call_records_%s', to_char(first, 'YYYY_MM'));
BEGIN
    IF to_regclass(format('calvetra.%I', part)) IS NULL THEN
        PERFORM pg_advisory_xact_lock(hashtext('calvetra.ensure_month'));
        IF to_regclass(format('calvetra.%I', part)) IS NULL THEN
            EXECUTE format('CREATE TABLE calvetra.%I PARTITION OF calvetra.call_records '
                           'FOR VALUES FROM (%L) TO (%L)',
                           part, first, (first + interval '1 month')::date);
        END IF;
    END IF;
END
$$;

ALTER TABLE calvetra.call_records ENABLE ROW LEVEL SECURITY;
ALTER TABLE calvetra.recordings ENABLE ROW LEVEL SECURITY;
ALTER TABLE calvetra.audit_rows ENABLE ROW LEVEL SECURITY;

CREATE POLICY read_all ON calvetra.call_records FOR SELECT TO {reader}, {workstation}
    USING (true);
CREATE POLICY insert_own ON calvetra.call_records FOR INSERT TO {workstation}
    WITH CHECK (workstation = calvetra.own_workstation());
CREATE POLICY update_own ON calvetra.call_records FOR UPDATE TO {workstation}
    USING (workstation = calvetra.own_workstation())
    WITH CHECK (workstation = calvetra.own_workstation());

CREATE POLICY read_all ON calvetra.recordings FOR SELECT TO {reader}, {workstation}
    USING (true);
CREATE POLICY insert_own ON calvetra.recordings FOR INSERT TO {workstation}
    WITH CHECK (workstation = calvetra.own_workstation());
CREATE POLICY update_own ON calvetra.recordings FOR UPDATE TO {workstation}
    USING (workstation = calvetra.own_workstation())
    WITH CHECK (workstation = calvetra.own_workstation());

CREATE POLICY read_all ON calvetra.audit_rows FOR SELECT TO {reader}, {workstation}
    USING (true);
CREATE POLICY insert_own ON calvetra.audit_rows FOR INSERT TO {workstation}
    WITH CHECK (workstation = calvetra.own_workstation());
CREATE POLICY update_own ON calvetra.audit_rows FOR UPDATE TO {workstation}
    USING (workstation = calvetra.own_workstation())
    WITH CHECK (workstation = calvetra.own_workstation());

REVOKE ALL ON ALL TABLES IN SCHEMA calvetra FROM PUBLIC;
REVOKE ALL ON FUNCTION calvetra.ensure_month(date) FROM PUBLIC;
GRANT USAGE ON SCHEMA calvetra TO {reader}, {workstation};
GRANT SELECT ON calvetra.workstations, calvetra.call_records, calvetra.recordings,
    calvetra.audit_rows, calvetra.schema_version TO {reader}, {workstation};
GRANT INSERT, UPDATE ON calvetra.call_records, calvetra.recordings, calvetra.audit_rows
    TO {workstation};
GRANT EXECUTE ON FUNCTION calvetra.ensure_month(date) TO {workstation};
GRANT EXECUTE ON FUNCTION calvetra.own_workstation() TO {reader}, {workstation};
)SQL";

} // namespace

const std::vector<QString>& centralMigrations()
{
    static const std::vector<QString> kMigrations = {QString::fromUtf8(kVersion1)};
    return kMigrations;
}
